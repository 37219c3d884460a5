; The configuration reports/lobby: Class items whose display names differ
; from their names, with and without attributes ("P2" is the display name
; of p1, not of p2), and an item and folders with display names.
[configurations/reports/lobby]
%kind = folder
class-id = reports
zq-host = lobbyhost

[configurations/reports/lobby/general]
%kind = item
display-name = General settings
@secure:b = true
@timeout = 45

[configurations/reports/lobby/printers]
%kind = class
display-name = Printers

[configurations/reports/lobby/printers/p1]
%kind = item
display-name = P2
@host = prn1

[configurations/reports/lobby/printers/p2]
%kind = item
display-name = Floor one
