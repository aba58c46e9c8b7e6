; Quoted symbols, comments and strings in info and options.
(set-info :source |A script with
two lines of source|)
(set-info :note "a ""quoted"" word")
(declare-const |a b| Int)
(declare-const |x| Int) ; the same as x
(declare-const c.d@e Int)
(assert (> |a b| x)) (assert (< c.d@e |a b|))
(check-sat-assuming ((> x 0)))
(get-value (x |a b| (+ x 1)))
