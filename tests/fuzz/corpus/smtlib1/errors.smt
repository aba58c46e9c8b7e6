(Benchmark b :extrafuns ((late Int) (w BitVec[2147483648])) :formula 5 :formula true)
