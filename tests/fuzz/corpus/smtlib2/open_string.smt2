(define-sort M (X) (Array Int X))(declare-const m (M Real))(assert (! (= (select m 0) 1.5) :named a1))
(echo "open string
