; Three registered components. Only the first ("qxmain") is exported: the
; second spells its product in lower case, the third is managed by hand.
; Each has a process configuration and a private key tree, so that a wrong
; selection would show as an extra file.
[component-info/%2Fid%2Fqxmain]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain
installation-name = qxmain
management-type = Configurations
product = Quillex Server
computer-name = localhost

[component-info/%2Fid%2Flower]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/lower
installation-name = lower
management-type = Configurations
product = quillex server
computer-name = localhost

[component-info/%2Fid%2Fmanual]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/manual
installation-name = manual
management-type = Manual
product = Quillex Server
computer-name = localhost

; The process configuration of qxmain. "time-format" and "csrefreshtime"
; are left out: both are optional, so without strict mode the export goes
; on with their defaults and loads the rows after them.
[process-configurations/qx]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain
name = qx
display-name = Quillex Server

[process-configurations/qx/items]
language = en
date-format = dd-mm-yyyy
date-separator = /
display-date-format = dd/mm/yyyy
two-digit-year-anchor:d = 50
templates-refresh:d = 300
folder-tree-view:d = 1
show-export-definition-icons:d = 0
reports-target:d = 0
log-info-level:d = 2
use-freeze-titles:d = 0
max-attr:d = 1000
max-report:d = 200
qx-host = localhost
qx-port:d = 7001
proxy-name =
proxy-port:d = 0
qx-secured-host = localhost
qx-secured-port:d = 7002
protected-access = 0
using-ssl = 0
ssl-cipher =
ssl-identity =
ssl-log-level = 0
ssl-protocol = TLSv1.2
ssl-security-level = 1
public-key-filename =
reports:d = 500
pages:d = 1000
indvalues:d = 100
debug-mode:d = 0
request-threads = 8
str-table-size =
request-threads-limit = 32

[process-configurations/qx/groups/customerror/err-timeout]
language = en
original-error-text = Request timed out
new-error-text = The server is busy, please try again
new-error-type = warning
close-after-seconds = 10

[process-configurations/qx/groups/tagicon/urgent]
icon = gif/urgent.gif
tag = urgent

[process-configurations/qx/groups/transformers/pdf2html]
from-extension = pdf
in-mode = 2
default = 1
display-name = HTML
to-extension = html

[process-configurations/lower]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/lower
name = lower

[process-configurations/manual]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/manual
name = manual

; The private key tree of qx: what the attribute file describes (MetaData),
; the general settings record and two printers. QxHost and CSRefreshTime
; are also set by the process configuration, which wins.
[qx-private-data/qx/MetaData/general]
Path = sUser
CommentNo = i1
Comment1 = sGeneral settings of the server
SaveToCS = i1
AttrNo = i7

[qx-private-data/qx/MetaData/general/Attr1]
Name = sQxHost
Type = sString

[qx-private-data/qx/MetaData/general/Attr2]
Name = sQxPort
Type = sInt

[qx-private-data/qx/MetaData/general/Attr3]
Name = sCSRefreshTime
Type = sInt

[qx-private-data/qx/MetaData/general/Attr4]
Name = sCurrentTimeFormat
Type = sString

[qx-private-data/qx/MetaData/general/Attr5]
Name = sUseFreezeTitles
Type = sInt

[qx-private-data/qx/MetaData/general/Attr6]
Name = sWelcomeText
Type = sString

[qx-private-data/qx/MetaData/general/Attr7]
Name = sBGColor
Type = sColor

[qx-private-data/qx/MetaData/printer]
Path = sUser.Printers
AttrNo = i2

[qx-private-data/qx/MetaData/printer/Attr1]
Name = sHost
Type = sString

[qx-private-data/qx/MetaData/printer/Attr2]
Name = sPort
Type = sInt

[qx-private-data/qx/User/GeneralSettings]
RecordType = sgeneral
QxHost = sprivate-host
CSRefreshTime = i120
WelcomeText = sWelcome to Quillex
BGColor = i255

[qx-private-data/qx/User/Printers/laser2]
RecordType = sprinter
Host = slp-b
Port = i9100

[qx-private-data/qx/User/Printers/laser1]
RecordType = sprinter
Host = slp-a
Port = i515

[qx-private-data/qx/counter]
value = i3

; Private trees of the components that are not exported.
[qx-private-data/lower/MetaData/general]
Path = sUser
AttrNo = i0

[qx-private-data/manual/MetaData/general]
Path = sUser
AttrNo = i0
