(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
