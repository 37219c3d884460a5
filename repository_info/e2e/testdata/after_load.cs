[repository]

[repository/v_rep_common]
description = shared settings of the v_rep repositories

[repository/ksv_rep_common]
description = shared settings of the ksv_rep repositories

[repository/v_rep_default]
item-position = 1
description:l = Veron repository
tcp-host-name:l = localhost
tcp-port-number:l = 7000
protocol:l = tcpip
level-1-sort-order:l = ascending
level-1-sort-field:l = name
encrypt-password =
using-ssl:l = 0
language:l = en

[repository/v_rep_main]
item-position = 2
repositoryname:l = Main Archive\, Europe
description:l = Main archive
tcp-host-name:l = archive.example.net
tcp-port-number:l = 7010
level-1-sort-order:l = descending,ascending
level-1-sort-field:l = date,name
encrypt-password:l = Arch1ve-Pass
language:l = en,de,fr
protocol:l = tcpip
using-ssl:l = 0

[repository/v_rep_reports]
item-position = 3
repositoryname:l = Reports
tcp-host-name:l = reports.example.net
description:l = Veron repository
tcp-port-number:l = 7000
protocol:l = tcpip
level-1-sort-order:l = ascending
level-1-sort-field:l = name
encrypt-password =
using-ssl:l = 0
language:l = en

[repository/kpm_rep_finance]
item-position = 4
repositoryname:l = Finance
tcp-host-name:l = finance.example.net
ssl-pkcs12password:l = Fin-Secret-12
level-2-sort-field:l = account,period
conversiondir =
