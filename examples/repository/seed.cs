; Repositories already in the store before the example load: the common
; keys survive a load, every other repository is replaced. Load into a
; fresh store with: vrn-cs load store.db seed.cs

[repository/v_rep_common]
description = shared settings of the v_rep repositories

[repository/ksv_rep_common]
description = shared settings of the ksv_rep repositories

[repository/v_rep_old]
repositoryname:l = Old Archive
tcp-host-name:l = old.example.net
item-position = 1

[repository/ksv_rep_old]
repositoryname:l = Old KSV
item-position = 2
