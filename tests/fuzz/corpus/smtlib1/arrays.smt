; integer, bit-vector and QF_AX arrays
(benchmark ax :logic QF_AX :status unsat :extrafuns ((a Array) (i Index) (j Index) (e Element))
 :source { hand written \} with a brace }
 :note "a \"quoted\" note"
 :assumption (not (= i j)) :formula (not (= (select (store a i e) j) (select a j))))
