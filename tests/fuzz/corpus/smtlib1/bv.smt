(benchmark bits :logic QF_BV[32] :status unsat :extrafuns ((u BitVec[8]) (w BitVec[8]))
 :formula (and (= (extract[3:0] u) bvhexA) (= (concat bvbin0110 (extract[3:0] u)) w)
               (not (= w bv106[8])) (bvult (zero_extend[8] w) bv3[16])))
