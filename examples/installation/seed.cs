; Seed of the example installation: one Quillex component ("qxmain"), its
; process configuration "qx", its configuration and the configuration's
; schema. Load it into a fresh store with: vrn-cs load store.db seed.cs

; The component registration. Its key is named by the component id, which
; is the key path of the component's configuration.
[component-info/%2FZTL_Software%2Fvrnkel%2FConfig%2Fconfigurations%2Fqx%2Fqxmain]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain
installation-name = qxmain
management-type = Configurations
product = Quillex Server
computer-name = localhost

; The process configuration of the Quillex process.
[process-configurations/qx]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain
name = qx
display-name = Quillex Server

[process-configurations/qx/items]
language = en
date-format = dd-mm-yyyy
date-separator = /
time-format = hh-mm
display-date-format = dd/mm/yyyy
two-digit-year-anchor:d = 50
templates-refresh:d = 300
folder-tree-view:d = 1
show-export-definition-icons:d = 0
reports-target:d = 0
csrefreshtime:d = 600
log-info-level:d = 1
use-freeze-titles:d = 1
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

[process-configurations/qx/groups/transformers/pdf2txt]
from-extension = pdf
in-mode = 2
default = 0
display-name = Text
to-extension = txt

[process-configurations/qx/log/initialization]
level:d = 1

; The process's private key tree, with its change counter.
[qx-private-data/qx/counter]
value = i0

; The component's configuration and its schema.
[configurations/qx/qxmain]
%kind = folder
class-id = qx
zq-host = localhost

[configurations/qx/qxmain/general]
%kind = folder

[configurations/qx/qxmain/general/server]
%kind = item
display-name = Quillex server
@host = localhost
@port = 7001

[configuration-schemas/qx]
itemtype = __class__

[configuration-schemas/qx/qx]
%kind = directory-schema
display-name = Quillex

[configuration-schemas/qx/qx/general]
%kind = directory-schema

[configuration-schemas/qx/qx/general/server]
%kind = item-schema
display-name = Quillex server

[configuration-schemas/qx/qx/general/server/host]
%kind = attribute-schema
attribute-type = free
default-value = localhost
update-during-migration:d = 1

[configuration-schemas/qx/qx/general/server/port]
%kind = attribute-schema
attribute-type = free
default-value = 7001
update-during-migration:d = 2
