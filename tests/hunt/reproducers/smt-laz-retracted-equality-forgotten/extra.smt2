(or (>= (* 4 (div x1 4)) (- 6)) (=> (distinct (* (mod x1 4) (+ 2 1)) (- (ite (distinct x1 x2) x1 x0) (* 4 2))) (= (* (- 4) (+ x0 (- 2))) (* (- 5) (* x2 x2)))))
