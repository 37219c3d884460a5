[configurations]

[configurations/reports]

[configurations/reports/main]
%kind = folder
class-id = reportsvc
zq-host = reporthost

[configurations/reports/main/general]
%kind = item
display-name = General settings
helpid = general
@owner = alice
@retries = 3
@secure:b = true
@smtp-password = s3cret
@timeout = 30
@title = Monthly reports

[configurations/reports/main/storage]
%kind = folder
display-name = Storage

[configurations/reports/main/storage/paths]
%kind = item
@keep-days = 30
@root-dir = /var/reports

[configurations/reports/main/printers]
%kind = class
display-name = Printers

[configurations/reports/main/printers/floor1]
%kind = item
@host = prn1
@port = 515

[configurations/reports/main/printers/floor2]
%kind = item
display-name = Second floor
