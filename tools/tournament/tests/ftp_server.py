#!/usr/bin/env python3
# A loopback FTP server for the upload tests: user "tnx", password given, home given.
# Prints its port on the first line, serves until stdin closes.
import sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, password = sys.argv[1], sys.argv[2]
auth = DummyAuthorizer()
auth.add_user("tnx", password, home, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = auth
handler.passive_ports = range(40000, 40100)
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
sys.stdin.read()
server.close_all()
