(benchmark uf :logic QF_UF :status unsat :extrasorts (S) :extrafuns ((a S) (b S) (f S S))
 :extrapreds ((p S) (r)) :assumption (= a b)
 :formula (let (?c (f a)) (flet ($e (p ?c)) (and $e (not (p (f b))) (if_then_else r $e (iff r $e))))))
