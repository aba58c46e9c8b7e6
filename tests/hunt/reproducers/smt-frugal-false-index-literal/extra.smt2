(and (bvule x1 (bvsmod ((_ zero_extend 3) ((_ extract 0 0) #b1011)) #b1101)) (= (select a0 (bvshl x0 x0)) (bvnot x0)))
