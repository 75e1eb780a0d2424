// The citation line that follows text copied from a day or hymn page.
const MIN_CHARACTERS = 10;
const BOOK_SIGN = /📖/g;

// "——《series》lesson day" for a day page's trail, "——name" elsewhere; '' for no name.
export function citationLine(trail, pageName) {
  const line = trail ? '《' + trail.series + '》' + trail.lesson + ' ' + trail.day : pageName;
  const plain = line.replace(BOOK_SIGN, '').trim();
  return plain ? '——' + plain : '';
}

// What the clipboard takes for copied `text`: the text with the citation on a line of its own;
// null when it stays plain (a short copy, a word, or no citation).
export function withCitation(text, cite) {
  if (!cite || Array.from(text.trim()).length < MIN_CHARACTERS) return null;
  return text.replace(/\s+$/, '') + '\n' + cite;
}
