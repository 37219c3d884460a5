#!/usr/bin/env python3
"""The answers the benchmarks expect, byte for byte, written out from the
answer formats (not taken from a run), so that every response of a timed
run can be compared in full.

  answers.py floor                      the bare floor CGI's answer
  answers.py exchange TEXT SCRIPT       the XML floor CGI's answer: the stand-in's
                                        normal reply to TEXT, in an envelope
  answers.py fault CODE MESSAGE ERRNO TEXT NS
                                        the gateway's fault (CODE Client or Server)
  answers.py login NS SCRIPT TEXT       the gateway's response to a login request
                                        answered by the stand-in in normal mode
  --body                                (first) the answer without its CGI header
                                        lines, as an HTTP client receives it
"""
import sys

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
CRLF = "\r\n"


def cgi(body):
    return 'Content-Type: text/xml; charset="utf-8"' + CRLF + "Content-Length: %d" % len(body.encode()) + CRLF + CRLF + body


def escape(text):
    """The stand-in's escaping of what it echoes."""
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def floor():
    return ("<?xml version='1.0' encoding='UTF-8'?>" + CRLF + '<SOAP-ENV:Envelope xmlns:SOAP-ENV="' + ENV +
            '"><SOAP-ENV:Body><ok/></SOAP-ENV:Body></SOAP-ENV:Envelope>' + CRLF)


def exchange(request_text, script):
    return ("<?xml version='1.0' encoding='UTF-8'?>" + CRLF + '<SOAP-ENV:Envelope xmlns:SOAP-ENV="' + ENV +
            '"><SOAP-ENV:Body><qx_root>' + echoed("login", request_text, script) + "</qx_root></SOAP-ENV:Body>"
            "</SOAP-ENV:Envelope>" + CRLF)


def fault(code, message, errno, text, ns):
    lines = ["<?xml version='1.0' encoding='UTF-8'?>",
             '<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s">' % ENV,
             " <SOAP-ENV:Body>",
             "  <SOAP-ENV:Fault>",
             "   <faultcode>SOAP-ENV:%s</faultcode>" % code,
             "   <faultstring>%s: %s</faultstring>" % (message, text),
             "   <detail>",
             '    <vrn:fault xmlns:vrn="%s">' % ns,
             "     <errorno>%s</errorno>" % errno,
             "     <errorstring>%s</errorstring>" % text,
             "    </vrn:fault>",
             "   </detail>",
             "  </SOAP-ENV:Fault>",
             " </SOAP-ENV:Body>",
             "</SOAP-ENV:Envelope>"]
    return CRLF.join(lines) + CRLF


def response(tag, content, ns):
    lines = ["<?xml version='1.0' encoding='UTF-8'?>",
             "<SOAP-ENV:Envelope",
             'xmlns:SOAP-ENV="%s"' % ENV,
             'SOAP-ENV:encodingStyle="%s">' % ENC,
             "<SOAP-ENV:Body>",
             '\t<%s xmlns="%s">' % (tag, ns),
             content,
             "\t</%s>" % tag,
             "</SOAP-ENV:Body>",
             "</SOAP-ENV:Envelope>"]
    return CRLF.join(lines) + CRLF


def echoed(tag, request_text, script):
    """The stand-in's normal reply, as the gateway passes it on."""
    return ("<params>%s</params><requesttype>%s</requesttype><status>ok</status><script>%s</script>"
            % (escape(request_text), escape(tag), escape(script)))


def main(argv):
    body_only = len(argv) > 1 and argv[1] == "--body"
    args = argv[2:] if body_only else argv[1:]
    if args[:1] == ["floor"] and len(args) == 1:
        answer = floor()
    elif args[:1] == ["exchange"] and len(args) == 3:
        answer = exchange(args[1], args[2])
    elif args[:1] == ["fault"] and len(args) == 6:
        answer = fault(*args[1:])
    elif args[:1] == ["login"] and len(args) == 4:
        answer = response("login", echoed("login", args[3], args[2]), args[1])
    else:
        raise SystemExit(__doc__)
    sys.stdout.buffer.write((answer if body_only else cgi(answer)).encode())


if __name__ == "__main__":
    main(sys.argv)
