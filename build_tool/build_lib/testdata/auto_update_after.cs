[configurations]

[configurations/reports]

[configurations/reports/main]
%kind = folder
class-id = reportsvc
display-name = My reports
helpid = reports-root

[configurations/reports/main/general]
%kind = item
display-name = General settings
@timeout = 45
@title = Old title
helpid = general
@retries = 3
@owner =
@secure:b = true
@smtp-password =

[configurations/reports/main/printers]
%kind = class
display-name = Printers

[configurations/reports/main/printers/floor1]
%kind = item
@host = prn1
@port = 515

[configurations/reports/main/printers/lobby]
%kind = item
display-name = Lobby printer
@host = prn7
@duplex:b = true

[configurations/reports/main/storage]
%kind = folder
