; Real arithmetic with named assertions, decimals and nested lets.
(set-option :produce-unsat-cores true)
(declare-fun u () Real)
(declare-fun v () Real)
(assert (! (< (* 1.5 u) (/ v 3)) :named c1))
(assert (! (let ((w (+ u v))) (let ((w2 (* w 2.0))) (> w2 0.25))) :named c2))
(assert (or c1 (not c2) (= u (to_real (to_int v)))))
(check-sat)
(get-unsat-core)
