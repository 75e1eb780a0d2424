// What an alert shows of a text: whole when it has at most @MOST_BYTES@ bytes of UTF-8 and
// @MOST_LINES@ lines, else its beginning, cut between characters and before the line break that
// would pass the line limit, then "…" (the program cuts release notes the same way). An error
// can quote what a server sent, and a dialog must not be filled with it.
(function (text) {
  text = String(text);
  var bytes = 0;
  var lines = 1;
  for (var i = 0; i < text.length; i += 1) {
    var code = text.charCodeAt(i);
    if (code === 10 && (lines += 1) > @MOST_LINES@) return text.slice(0, i) + '\u2026';
    var pair = code >= 0xd800 && code < 0xdc00 && i + 1 < text.length;
    var size = code < 0x80 ? 1 : code < 0x800 ? 2 : pair ? 4 : 3;
    if (bytes + size > @MOST_BYTES@) return text.slice(0, i) + '\u2026';
    bytes += size;
    if (pair) i += 1;
  }
  return text;
})
