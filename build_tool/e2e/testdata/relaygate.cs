; A Quillex configuration "Quillex1" and its Relaygate partner
; "Relaygate1", registered as configuration components.

[component-info/%2FZTL_Software%2Fvrnkel%2FConfig%2Fconfigurations%2Fqx%2FQuillex1]
component-id = /ZTL_Software/vrnkel/Config/configurations/qx/Quillex1
installation-name = Quillex1
management-type = Configurations
product = Quillex Server
computer-name = alpha

[component-info/%2FZTL_Software%2Fvrnkel%2FConfig%2Fconfigurations%2Frelay_gate%2FRelaygate1]
component-id = /ZTL_Software/vrnkel/Config/configurations/relay_gate/Relaygate1
installation-name = Relaygate1
management-type = Configurations
product = Relaygate
computer-name = alpha

[configurations/qx/Quillex1]
%kind = folder
class-id = qx
zq-host = alpha
zq-binpath = /opt/quillex/bin

[configurations/qx/Quillex1/general]
%kind = folder

[configurations/qx/Quillex1/general/server]
%kind = item
@host = alpha
@port = 7001
@report_owner = admin

[configurations/relay_gate/Relaygate1]
%kind = folder
class-id = relay_gate

[configurations/relay_gate/Relaygate1/relaygate]
%kind = item
helpid = 12
@port = 7100
@sticky = 1

[configurations/relay_gate/Relaygate1/kvt]
%kind = folder

[configurations/relay_gate/Relaygate1/kvt/cache]
%kind = item
@size = 64

[configurations/relay_gate/Relaygate1/transformers]
%kind = class

[configurations/relay_gate/Relaygate1/transformers/Txt_P_2_Xls_D]
%kind = item
display-name = Txt_P_2_Xls_D
@program = /opt/relaygate/bin/ztl-vrn-excelconverter -q
@timeout = 30

[configurations/relay_gate/Relaygate1/transformers/Custom]
%kind = item
display-name = Custom
@program = /opt/custom/ztl-vrn-excelconverter

[configurations/relay_gate/Relaygate1/logging]
%kind = item
@level = 2
