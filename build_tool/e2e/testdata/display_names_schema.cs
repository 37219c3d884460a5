; Item schemas for the Class items of display_names.cs (the example
; "reports" schema knows only "floor1").
[configuration-schemas/reports/reports/printers/p1]
%kind = item-schema

[configuration-schemas/reports/reports/printers/p1/host]
%kind = attribute-schema
attribute-type = free
update-during-migration:d = 2

[configuration-schemas/reports/reports/printers/p2]
%kind = item-schema
