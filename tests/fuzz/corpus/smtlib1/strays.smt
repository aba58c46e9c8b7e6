(benchmark s # :extrapreds ((p) (q)) %, :formula (and p q) :status unknown
