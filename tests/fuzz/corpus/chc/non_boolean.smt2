(set-logic HORN)
(declare-fun f (Int) Int)
(declare-fun P (Int) Bool)
