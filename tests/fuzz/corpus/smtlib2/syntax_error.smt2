(push)
(assert (f a, b))
