// Read-aloud's request: the page's text, the request body built from the speech template, and
// the speech service asked through its endpoints in turn (the primary, then the fallback).
import settings from 'build-settings';

var $ = window.jQuery;

// Speech service of read-aloud: endpoints in the order they are tried, and the bearer token,
// from the build's speech settings.
var SPEECH_ENDPOINTS = settings.endpoints;
var SPEECH_TOKEN = settings.token;

var SPEECH_TEMPLATE = {
  model: 'tts-1',
  voice: 'zh-CN-YunjianNeural',
  style: 'narration-relaxed',
  role: 'YoungAdultFemale',
  styleDegree: 1.5,
  speed: 1,
  pitch: 0.95,
  cleaning_options: {
    remove_markdown: true,
    remove_emoji: true,
    remove_urls: true,
    remove_line_breaks: false,
  },
};
var EMOJI = new RegExp('[\\u{1F300}-\\u{1F9FF}\\u{2600}-\\u{26FF}\\u{2700}-\\u{27BF}' +
  '\\u{1F1E6}-\\u{1F1FF}\\u{1F191}-\\u{1F251}\\u{1F004}\\u{1F0CF}\\u{1F170}-\\u{1F171}' +
  '\\u{1F17E}-\\u{1F17F}\\u{1F18E}\\u{3030}\\u{2B50}\\u{2B55}\\u{2934}-\\u{2935}' +
  '\\u{2B05}-\\u{2B07}\\u{2B1B}-\\u{2B1C}\\u{3297}\\u{3299}\\u{303D}\\u{00A9}\\u{00AE}' +
  '\\u{2122}\\u{23F3}\\u{24C2}\\u{23E9}-\\u{23EF}\\u{25B6}\\u{23F8}-\\u{23FA}]', 'gu');

// The text read from a document (this page's, or a fetched one's): its first section without
// the update line and the collapsible scripture, or the whole body when it has no section.
function pageText(doc) {
  var section = $(doc).find('.markdown-section').first();
  if (!section.length) return $(doc.body).text();
  var copy = section.clone();
  copy.find('.sa-last-update-time, details').remove();
  return copy.text().replace(EMOJI, '');
}

// The exact body sent for a text: a copy of the template with the text added last. Kept
// answers are found by it, so a new edition of a page or a new template misses them.
function requestBody(text) {
  var request = JSON.parse(JSON.stringify(SPEECH_TEMPLATE));
  request.input = text;
  return JSON.stringify(request);
}

// Resolves with the answer's bytes, or rejects with `answered` saying whether any endpoint
// gave an answer (an HTTP error): when none did, every request failed on the network.
function fetchSpeech(body, signal) {
  function ask(index, answered) {
    if (index >= SPEECH_ENDPOINTS.length) {
      var failure = new Error('every speech endpoint failed');
      failure.answered = answered;
      return Promise.reject(failure);
    }
    var address = SPEECH_ENDPOINTS[index];
    var answer = null;
    return fetch(address, {
      method: 'POST',
      headers: { 'Authorization': 'Bearer ' + SPEECH_TOKEN, 'Content-Type': 'application/json' },
      body: body,
      signal: signal,
    }).then(function (response) {
      answer = response;
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(null, function (error) {
      if (signal && signal.aborted) throw error;
      console.error('接口 ' + address + ' 失败:', error);
      return ask(index + 1, answered || answer !== null);
    });
  }
  return ask(0, false);
}

// Shorter page texts are not read.
var MIN_TEXT_LENGTH = 5;
var NEEDS_NETWORK = '语音播报需要网络连接，请联网后再试。';
var UNAVAILABLE = '语音服务暂时不可用，请稍后再试。';

// Whether a failed request failed for want of a network (no endpoint answered at all, or the
// machine is offline) rather than because the service answered with an error.
function needsNetwork(failure) {
  return failure.answered === false || navigator.onLine === false;
}

export { pageText, requestBody, fetchSpeech, needsNetwork, MIN_TEXT_LENGTH, NEEDS_NETWORK, UNAVAILABLE };
