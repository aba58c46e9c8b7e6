; Quantifiers over integers with an uninterpreted function, with patterns.
(declare-fun g (Int) Int)
(declare-const c Int)
(assert (forall ((x Int) (y Int)) (! (=> (< x y) (< (g x) (g y))) :pattern ((g x) (g y)))))
(assert (exists ((z Int)) (and (> z c) (= (g z) 0))))
(assert (forall ((|q r| Int)) (exists ((s Int)) (> s |q r|))))
