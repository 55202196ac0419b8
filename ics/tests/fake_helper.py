#!/usr/bin/python3
"""A stand-in lag helper: "HOST PORT -p PROXYPORT" forwards 127.0.0.1:PROXYPORT to
HOST:PORT. It starts listening only after a moment, as a real helper may."""
import select
import socket
import sys
import time

host, port, proxy = sys.argv[1], int(sys.argv[2]), int(sys.argv[4])
time.sleep(0.3)
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", proxy))
srv.listen(1)
a, _ = srv.accept()
b = socket.create_connection((host, port))
while True:
    r, _, _ = select.select([a, b], [], [])
    for s in r:
        data = s.recv(4096)
        if not data:
            sys.exit(0)
        (b if s is a else a).sendall(data)
