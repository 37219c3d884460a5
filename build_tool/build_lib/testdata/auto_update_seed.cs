; The configuration "main" out of line with the schema "reports": an extra
; item, folder, Class folder and attribute, a missing attribute, item and
; folder, stale schema properties, and a Class folder whose items the
; automatic update must keep.
[configurations/reports/main]
%kind = folder
class-id = reportsvc
display-name = My reports
helpid = old-help

[configurations/reports/main/general]
%kind = item
display-name = Old general
@timeout = 45
@title = Old title
@legacy = gone soon

[configurations/reports/main/obsolete]
%kind = item
@a = 1
@b = 2

[configurations/reports/main/archive]
%kind = folder

[configurations/reports/main/archive/old]
%kind = item
@x = 1

[configurations/reports/main/faxes]
%kind = class

[configurations/reports/main/printers]
%kind = class
display-name = Printers

[configurations/reports/main/printers/floor1]
%kind = item
@host = prn1
@color = true

[configurations/reports/main/printers/lobby]
%kind = item
display-name = Lobby printer
@host = prn7
@duplex:b = true
