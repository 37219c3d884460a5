#!/usr/bin/python3
"""The gateway behind lighttpd (mod_cgi) on 127.0.0.1, called by a SOAP client.

Starts its own stand-in Quillex servers and its own lighttpd on a free port
with a configuration in a temporary folder, runs the cases, and stops
everything again. Six script paths are six gateway instances, each routed
to its own stand-in server by its instance variables; one of them holds a
"-", which lighttpd passes as "_" in the variables' names.
"""
import argparse
import http.client
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import zeep
import zeep.exceptions

ARGS = None
ENVELOPE_NS = "http://schemas.xmlsoap.org/soap/envelope/"
SCRIPT = "ztl-vrn-qx-soapgw"
# instance folder -> stand-in mode
INSTANCES = {"a": "normal", "b": "normal", "cgi-bin": "normal", "err": "error", "empty": "empty", "big": "big"}
# An instance whose Quillex server is down: its port has no listener.
DOWN = "down"
BIG_BYTES = 1024 * 1024 + 17


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise RuntimeError("timed out waiting for " + what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Stack:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="soapgw-lighttpd-")
        self.procs = []
        self.standins = {}
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _spawn(self, argv, **kw):
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def _start(self):
        for name, mode in INSTANCES.items():
            record = os.path.join(self.dir, "record-" + name)
            os.mkdir(record)
            port_file = os.path.join(self.dir, "port-" + name)
            self._spawn([ARGS.standin, "--mode", mode, "--port-file", port_file, "--record-dir", record,
                         "--big-bytes", str(BIG_BYTES), "--max-seconds", "240"], stdout=subprocess.DEVNULL)
            wait_for(lambda: os.path.exists(port_file), 10, "stand-in " + name)
            self.standins[name] = (int(read(port_file).strip()), record)

        docroot = os.path.join(self.dir, "docroot")
        self.down_port = free_port()
        for name in list(INSTANCES) + [DOWN]:
            folder = os.path.join(docroot, name, "soap")
            os.makedirs(folder)
            shutil.copy(ARGS.gateway, os.path.join(folder, SCRIPT))

        env_lines = []
        for name, port in [(n, p) for n, (p, _) in self.standins.items()] + [(DOWN, self.down_port)]:
            instance = name + "_soap"
            env_lines.append('"ZTL_VRN_QX_HOST_%s" => "127.0.0.1"' % instance)
            env_lines.append('"ZTL_VRN_QX_PORT_%s" => "%d"' % (instance, port))
        # A plain port that must never be used: every instance has its own.
        # (lighttpd passes these names upper-cased and with "-" as "_"; the
        # gateway finds them.)
        env_lines.append('"ZTL_VRN_QX_PORT" => "1"')

        for attempt in range(5):
            self.port = free_port()
            conf = os.path.join(self.dir, "lighttpd.conf")
            with open(conf, "w") as f:
                f.write("""
server.modules = ("mod_setenv", "mod_cgi")
server.document-root = "%(docroot)s"
server.bind = "127.0.0.1"
server.port = %(port)d
server.errorlog = "%(dir)s/error.log"
server.breakagelog = "%(dir)s/cgi-stderr.log"
server.max-request-size = 65536
mimetype.assign = (".wsdl" => "text/xml")
cgi.assign = ("/%(script)s" => "")
setenv.add-environment = (
  %(env)s
)
""" % {"docroot": docroot, "port": self.port, "dir": self.dir, "script": SCRIPT,
       "env": ",\n  ".join(env_lines)})
            web = self._spawn([ARGS.lighttpd, "-D", "-f", conf], stdout=subprocess.DEVNULL)

            def listening():
                if web.poll() is not None:
                    return True
                try:
                    with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                        return True
                except OSError:
                    return False

            wait_for(listening, 10, "lighttpd")
            if web.poll() is None:
                return
            self.procs.remove(web)
        raise RuntimeError("lighttpd did not start: " + read(os.path.join(self.dir, "error.log")).decode(errors="replace"))

    def url(self, name):
        return "http://127.0.0.1:%d/%s/soap/%s" % (self.port, name, SCRIPT)

    def records(self, name):
        folder = self.standins[name][1]
        return sorted(f for f in os.listdir(folder) if f.startswith("request-") and f.endswith(".txt"))

    def record(self, name, index):
        return read(os.path.join(self.standins[name][1], "request-%d.txt" % index)).decode()

    def cgi_error_log(self):
        """What the CGI programs wrote to their standard error (server.breakagelog)."""
        path = os.path.join(self.dir, "cgi-stderr.log")
        return read(path).decode(errors="replace") if os.path.exists(path) else ""

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class GatewayBehindLighttpd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stack = Stack()
        cls.ns = ARGS.namespace + "3.5.00"
        with open(os.path.join(ARGS.fixtures, "quillex.wsdl")) as f:
            wsdl = f.read().replace("@NS@", cls.ns).replace("@ADDRESS@", cls.stack.url("a"))
        cls.wsdl = os.path.join(cls.stack.dir, "quillex.wsdl")
        with open(cls.wsdl, "w") as f:
            f.write(wsdl)
        cls.client = zeep.Client(cls.wsdl)

    @classmethod
    def tearDownClass(cls):
        cls.stack.stop()

    def service(self, name):
        return self.client.create_service("{%s}QuillexBinding" % self.ns, self.stack.url(name))

    def test_operation_returns_the_server_elements(self):
        before = len(self.stack.records("a"))
        result = self.service("a").login(user="ann smith")
        self.assertEqual(result.requesttype, "login")
        self.assertEqual(result.status, "ok")
        self.assertEqual(result.params, "RequestType=login&doclang=xml&user=ann+smith&&elemtemplate=empty.txt&doclang=xml&")
        self.assertEqual(result.script, "/a/soap/" + SCRIPT)
        record = self.stack.record("a", before + 1)
        self.assertIn("\nenv=REMOTE_ADDR=127.0.0.1\n", record)
        self.assertIn("\nenv=SERVER_SOFTWARE=lighttpd", record)

    def test_error_reply_is_a_fault(self):
        with self.assertRaises(zeep.exceptions.Fault) as caught:
            self.service("err").login(user="ann")
        fault = caught.exception
        self.assertEqual(fault.message, "Request Error: Session <expired> & gone")
        self.assertTrue(fault.code.endswith("Server"), fault.code)
        self.assertEqual(fault.detail.findtext("{%s}fault/errorno" % self.ns), "42")
        self.assertEqual(fault.detail.findtext("{%s}fault/errorstring" % self.ns), "Session <expired> & gone")

    def test_empty_reply_is_not_available(self):
        with self.assertRaises(zeep.exceptions.Fault) as caught:
            self.service("empty").login(user="ann")
        self.assertEqual(caught.exception.message, "Request Error: Veron Quillex not available")
        self.assertEqual(caught.exception.detail.findtext("{%s}fault/errorno" % self.ns), "-1")

    def test_large_reply_arrives_intact_with_exact_length(self):
        body = ("<?xml version='1.0' encoding='UTF-8'?><s:Envelope xmlns:s='%s'><s:Body>"
                "<q:params_login xmlns:q='%s'><q:user>big</q:user></q:params_login></s:Body></s:Envelope>"
                % (ENVELOPE_NS, self.ns)).encode()
        conn = http.client.HTTPConnection("127.0.0.1", self.stack.port, timeout=60)
        conn.request("POST", "/big/soap/" + SCRIPT, body, {"Content-Type": "text/xml; charset=utf-8"})
        response = conn.getresponse()
        data = response.read()
        conn.close()
        self.assertEqual(response.status, 200)
        self.assertEqual(int(response.getheader("Content-Length")), len(data))
        pattern = "abcdefghijklmnopqrstuvwxyz0123456789"
        status = (pattern * (BIG_BYTES // len(pattern) + 1))[:BIG_BYTES]
        # (assertTrue: a failure must not print a megabyte)
        self.assertTrue(("<status>%s</status>" % status).encode() in data, data[:600])
        self.assertTrue(data.endswith(b"</SOAP-ENV:Envelope>\r\n"))

        result = self.service("big").login(user="big")
        self.assertEqual(len(result.status), BIG_BYTES)

    def test_two_instances_route_to_their_own_servers(self):
        counts = {n: len(self.stack.records(n)) for n in ("a", "b")}
        self.service("b").login(user="bob")
        self.service("a").login(user="ann")
        self.service("b").login(user="bea")
        self.assertEqual(len(self.stack.records("a")), counts["a"] + 1)
        self.assertEqual(len(self.stack.records("b")), counts["b"] + 2)
        self.assertIn("script=/a/soap/%s\n" % SCRIPT, self.stack.record("a", counts["a"] + 1))
        self.assertIn("user=ann&", self.stack.record("a", counts["a"] + 1))
        last_b = self.stack.record("b", counts["b"] + 2)
        self.assertIn("script=/b/soap/%s\n" % SCRIPT, last_b)
        self.assertIn("user=bea&", last_b)

    def test_instance_with_a_dash_in_its_path_uses_its_own_settings(self):
        before = len(self.stack.records("cgi-bin"))
        result = self.service("cgi-bin").login(user="cat")
        self.assertEqual(result.script, "/cgi-bin/soap/" + SCRIPT)
        self.assertEqual(len(self.stack.records("cgi-bin")), before + 1)
        self.assertIn("user=cat&", self.stack.record("cgi-bin", before + 1))

    def post(self, name, body, timeout=30):
        """The gateway's answer to body, posted as it is, and the seconds it took."""
        start = time.monotonic()
        conn = http.client.HTTPConnection("127.0.0.1", self.stack.port, timeout=timeout)
        conn.request("POST", "/%s/soap/%s" % (name, SCRIPT), body, {"Content-Type": "text/xml; charset=utf-8"})
        response = conn.getresponse()
        data = response.read().decode(errors="replace")
        conn.close()
        return data, time.monotonic() - start

    def envelope(self, inner, declaration="<?xml version='1.0' encoding='UTF-8'?>"):
        return ("%s<s:Envelope xmlns:s='%s'><s:Body><q:params_login xmlns:q='%s'>%s</q:params_login>"
                "</s:Body></s:Envelope>" % (declaration, ENVELOPE_NS, self.ns, inner))

    def test_unreachable_server_is_named_in_the_error_log_only(self):
        with self.assertRaises(zeep.exceptions.Fault) as caught:
            self.service(DOWN).login(user="ann")
        fault = caught.exception
        self.assertEqual(fault.message, "SOAP GW:socket error 111: ")
        self.assertTrue(fault.code.endswith("Server"), fault.code)
        self.assertEqual(fault.detail.findtext("{%s}fault/errorstring" % self.ns) or "", "")
        line = ("ztl-vrn-qx-soapgw: SOAP GW:socket error 111: cannot connect to QX host 127.0.0.1 port %d: "
                "Connection refused" % self.stack.down_port)
        wait_for(lambda: line in self.stack.cgi_error_log(), 10, "the error log line")

    def test_parameters_under_the_gateways_own_names_are_refused(self):
        before = len(self.stack.records("a"))
        data, _ = self.post("a", self.envelope("<q:user>ann</q:user><q:elemtemplate>%2E%2E%2Fx</q:elemtemplate>"))
        self.assertIn("<faultcode>SOAP-ENV:Client</faultcode>", data)
        self.assertIn("<faultstring>SOAP GW: Request parameter name is reserved: elemtemplate</faultstring>", data)
        self.assertEqual(len(self.stack.records("a")), before)

    def test_declared_encoding_the_gateway_does_not_read_is_refused(self):
        body = self.envelope("<q:user>ann</q:user>", "").encode("cp037")
        data, _ = self.post("a", b'<?xml version="1.0" encoding="IBM037"?>' + body)
        self.assertIn("<faultstring>SOAP GW: Request encoding not supported: IBM037</faultstring>", data)

    def test_many_attributes_are_answered_in_time(self):
        # Elements of 256 attributes, every name new, then the same 256
        # names in every element: 4 MiB each.
        for what, name in (("new names", lambda i, k: "a%x" % (i * 256 + k)), ("same names", lambda i, k: "a%x" % k)):
            elements, size, i = [], 0, 0
            while size < 4 * 1024 * 1024 - 4096:
                element = "<q:a" + "".join(" %s=''" % name(i, k) for k in range(256)) + "/>"
                elements.append(element)
                size += len(element)
                i += 1
            data, seconds = self.post("empty", self.envelope("".join(elements)).encode())
            self.assertIn("<faultstring>Request Error: Veron Quillex not available</faultstring>", data, what)
            self.assertLess(seconds, 10, what)

    def test_get_is_a_client_fault(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.stack.port, timeout=30)
        conn.request("GET", "/a/soap/%s?wsdl" % SCRIPT)
        response = conn.getresponse()
        data = response.read().decode()
        conn.close()
        self.assertIn("<faultcode>SOAP-ENV:Client</faultcode>", data)
        self.assertIn("<faultstring>Veron SOAP GW:RequestMethod is not POST: </faultstring>", data)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--gateway", "--standin", "--lighttpd", "--namespace", "--fixtures"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
