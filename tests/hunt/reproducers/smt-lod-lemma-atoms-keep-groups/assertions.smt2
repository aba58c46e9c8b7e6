(not (bvugt (select (store a1 x1 #b1011) (bvsrem x1 #b1001)) (bvshl (bvor x0 x0) (ite (bvugt x1 x1) #b1110 x0))))
(bvult (bvnot ((_ sign_extend 3) ((_ extract 0 0) #b1011))) x1)
(and (not (bvule (select a0 ((_ zero_extend 3) ((_ extract 1 1) #b1000))) (bvand (select a1 x1) (ite (bvslt #b1001 x1) x1 x0)))) (distinct x1 (bvnot x1)))
(bvule (bvneg (bvor x1 #b0001)) (bvlshr ((_ zero_extend 2) ((_ extract 1 0) #b1011)) ((_ zero_extend 3) ((_ extract 0 0) x1))))
