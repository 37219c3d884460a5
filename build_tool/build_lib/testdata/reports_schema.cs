; Schema "reports": the item "general" with attributes of every
; "update-during-migration" rule (0: never updated, 1: updated, 2: updated
; and listed under -check), the directory "storage" and the Class folder
; "printers".
[configuration-schemas/reports/reports]
%kind = directory-schema
display-name = Reports
helpid = reports-root

[configuration-schemas/reports/reports/general]
%kind = item-schema
display-name = General settings
helpid = general

[configuration-schemas/reports/reports/general/timeout]
%kind = attribute-schema
attribute-type = free
default-value = 30
update-during-migration:d = 0

[configuration-schemas/reports/reports/general/retries]
%kind = attribute-schema
attribute-type = free
default-value = 3
update-during-migration:d = 1

[configuration-schemas/reports/reports/general/title]
%kind = attribute-schema
attribute-type = free
default-value = Reports
display-name = Report title
update-during-migration:d = 2

[configuration-schemas/reports/reports/general/owner]
%kind = attribute-schema
attribute-type = list
update-during-migration:d = 2

[configuration-schemas/reports/reports/general/secure]
%kind = attribute-schema
attribute-type = free
default-value:b = true
update-during-migration:d = 1

[configuration-schemas/reports/reports/general/smtp-password]
%kind = attribute-schema
attribute-type = free
default-value =
update-during-migration:d = 2

[configuration-schemas/reports/reports/storage]
%kind = directory-schema
display-name = Storage

[configuration-schemas/reports/reports/storage/paths]
%kind = item-schema
display-name = Paths

[configuration-schemas/reports/reports/storage/paths/root-dir]
%kind = attribute-schema
attribute-type = free
default-value = /var/reports
update-during-migration:d = 1

[configuration-schemas/reports/reports/storage/paths/keep-days]
%kind = attribute-schema
attribute-type = editable-list
default-value:d = 30
update-during-migration:d = 2

[configuration-schemas/reports/reports/printers]
%kind = class-schema
display-name = Printers

[configuration-schemas/reports/reports/printers/floor1]
%kind = item-schema

[configuration-schemas/reports/reports/printers/floor1/host]
%kind = attribute-schema
attribute-type = free
default-value = localhost
update-during-migration:d = 2

[configuration-schemas/reports/reports/printers/floor1/port]
%kind = attribute-schema
attribute-type = free
default-value = 515
update-during-migration:d = 1
