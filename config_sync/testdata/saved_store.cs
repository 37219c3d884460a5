[process-configurations]

[process-configurations/qx]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain
name = qx
display-name = Quillex Server

[process-configurations/qx/items]
language = de
date-format = mm-dd-yyyy
date-separator = /
time-format = hh-mm-ss
display-date-format = dd/mm/yyyy
two-digit-year-anchor:d = 50
templates-refresh:d = 300
folder-tree-view:d = 1
show-export-definition-icons:d = 0
reports-target:d = 0
csrefreshtime:d = 900
log-info-level:d = 1
use-freeze-titles:d = 1
max-attr:d = 1000
max-report:d = 200
qx-host = localhost
qx-port:d = 7100
proxy-name =
proxy-port:d = 0
qx-secured-host = localhost
qx-secured-port:d = 7002
protected-access:d = 0
using-ssl:d = 1
ssl-cipher =
ssl-identity =
ssl-log-level = 0
ssl-protocol = TLSv1.2
ssl-security-level = 1
public-key-filename =
reports:d = 500
pages:d = 16777217
indvalues:d = 100
debug-mode:d = 0
request-threads = 8
str-table-size =
request-threads-limit = 32

[process-configurations/qx/groups]

[process-configurations/qx/groups/customerror]

[process-configurations/qx/groups/customerror/err-timeout]
language = en
original-error-text = Request timed out
new-error-text = The server is busy, please try again
new-error-type = warning
close-after-seconds = 10

[process-configurations/qx/groups/tagicon]

[process-configurations/qx/groups/tagicon/urgent]
icon = gif/urgent.gif
tag = urgent

[process-configurations/qx/groups/transformers]

[process-configurations/qx/groups/transformers/pdf2html]
from-extension = pdf
in-mode = 2
default = 1
display-name = HTML
to-extension = html

[process-configurations/qx/groups/transformers/pdf2txt]
from-extension = pdf
in-mode = 2
default = 0
display-name = Text
to-extension = txt

[process-configurations/qx/log]

[process-configurations/qx/log/initialization]
level:d = 1
