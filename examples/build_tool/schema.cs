; Schema of the "reports" configurations that reports.ini builds. Load it
; after the example installation's seed: vrn-cs load store.db schema.cs
; (examples/installation/seed.cs holds the schema of the "qx" type).

[configuration-schemas/reports]
itemtype = __class__

[configuration-schemas/reports/reports]
%kind = directory-schema
display-name = Reports

[configuration-schemas/reports/reports/general]
%kind = item-schema
display-name = General settings

[configuration-schemas/reports/reports/general/timeout]
%kind = attribute-schema
attribute-type = free
display-name = Request timeout
default-value = 30
update-during-migration:d = 1

[configuration-schemas/reports/reports/general/secure]
%kind = attribute-schema
attribute-type = free
display-name = Secure connections only
default-value = false
update-during-migration:d = 2

[configuration-schemas/reports/reports/general/admin-password]
%kind = attribute-schema
attribute-type = free
display-name = Administrator password
default-value =
update-during-migration:d = 0

[configuration-schemas/reports/reports/printers]
%kind = class-schema
display-name = Printers

[configuration-schemas/reports/reports/printers/floor1]
%kind = item-schema
display-name = First floor

[configuration-schemas/reports/reports/printers/floor1/host]
%kind = attribute-schema
attribute-type = free
default-value = localhost
update-during-migration:d = 2
