#!/usr/bin/env python3
"""Serves the files of a folder on 127.0.0.1 to the test server's fetches.

The test server asks through its proxy setting, so requests arrive in proxy
form ("GET http://[::1]/a.xml"); both that and the plain form are answered.
Arguments: folder, port, request log."""
import http.server
import sys
import urllib.parse

ROOT, PORT, LOG = sys.argv[1], int(sys.argv[2]), sys.argv[3]


class Handler(http.server.SimpleHTTPRequestHandler):
  protocol_version = 'HTTP/1.0'

  def __init__(self, *args, **kwargs):
    super().__init__(*args, directory=ROOT, **kwargs)

  def _origin_form(self):
    parts = urllib.parse.urlsplit(self.path)
    self.path = (parts.path or '/') + ('?' + parts.query if parts.query else '')

  def do_GET(self):
    self._origin_form()
    super().do_GET()

  def do_HEAD(self):
    self._origin_form()
    super().do_HEAD()

  def guess_type(self, path):
    if path.endswith(('.xml', '.rss')):
      return 'application/rss+xml'
    return super().guess_type(path)

  def log_request(self, code='-', size='-'):
    with open(LOG, 'a') as f:
      f.write('%s %s %s\n' % (self.command, self.path, code))

  def log_message(self, *args):
    pass


http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Handler).serve_forever()
