(set-logic HORN)
(declare-fun P (Int) Bool)
(assert (forall ((x Int)) (=> (exists ((y Int)) (> y x)) (P x))))
