// Today's lesson from the site's calendar (calendar.json's `days`: date → { href, lesson, day }):
// the reader's local day, or on Sunday the coming Monday.
function two(number) {
  return (number < 10 ? '0' : '') + number;
}

export function localDate(date) {
  return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate());
}

// { date, tomorrow } of the day to read at `now`.
export function readingDay(now) {
  if (now.getDay() !== 0) return { date: localDate(now), tomorrow: false };
  const monday = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return { date: localDate(monday), tomorrow: true };
}

// The days of a calendar file's text; {} for anything that is not one.
export function daysOf(data) {
  const days = data && data.days;
  return days && typeof days === 'object' && !Array.isArray(days) ? days : {};
}

// { href, text, tomorrow } of the day to read at `now`, or null; `isPage(href)` says whether an
// address is one of the site's pages.
export function entryFor(days, now, isPage) {
  const day = readingDay(now);
  const entry = Object.prototype.hasOwnProperty.call(days, day.date) ? days[day.date] : null;
  if (!entry || !isPage(entry.href)) return null;
  return { href: entry.href, text: String(entry.lesson || '') + ' ' + String(entry.day || ''), tomorrow: day.tomorrow };
}
