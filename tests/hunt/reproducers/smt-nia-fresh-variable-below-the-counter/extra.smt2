(or (not (distinct x0 (+ (+ (- 4) x2) (div x0 2)))) (and (= (ite (= 0 (* x2 x1)) (* 4 x1) (div (- 1) 3)) (* (+ x0 3) (* 2 2))) (distinct (div (+ x2 1) 3) (* (- 1) (- 5 x1)))))
