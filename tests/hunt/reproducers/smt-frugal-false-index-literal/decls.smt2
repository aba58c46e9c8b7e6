(declare-fun x0 () (_ BitVec 4))
(declare-fun x1 () (_ BitVec 4))
(declare-fun a0 () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun a1 () (Array (_ BitVec 4) (_ BitVec 4)))
