; Floating point: sorts by name and by index, rounding modes, conversions.
(declare-const x Float32)
(declare-const y (_ FloatingPoint 8 24))
(declare-const r RoundingMode)
(declare-const h Float16)
(assert (fp.lt (fp.add r x y) (fp.mul RNE x ((_ to_fp 8 24) RTZ 1.5))))
(assert (not (fp.isNaN (fp.sqrt roundTowardPositive y))))
(assert (fp.leq ((_ to_fp 5 11) r x) h))
(assert (= (fp #b0 #b01111111 #b00000000000000000000000) (fp.abs y)))
