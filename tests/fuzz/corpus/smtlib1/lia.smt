(benchmark lia :logic QF_LIA :status sat :extrafuns ((x Int) (y Int))
 :assumption (< x y) :formula (and (<= 0 x) (= (+ x (* 2 y)) 7)))
