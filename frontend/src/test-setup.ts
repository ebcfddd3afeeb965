import '@testing-library/jest-dom/vitest';
import 'vitest-canvas-mock';
import { initLocalisation } from './i18n/setup';

// Components find the localisation layer set up, in English, as the page does before drawing.
await initLocalisation(['en']);
localStorage.clear();

// jsdom gives a document the focus only once one of its elements took it; a launcher window in use
// has it from the start, and the page moves only while it does.
Document.prototype.hasFocus = () => true;

// jsdom lays nothing out and has no checkVisibility, so the focus traps would find no control to
// hold. Answered from what jsdom does know: the hidden attribute and inline display and visibility.
if (!('checkVisibility' in Element.prototype)) {
  Object.defineProperty(Element.prototype, 'checkVisibility', {
    configurable: true,
    value(this: Element) {
      if (!this.isConnected) return false;
      for (let at: Element | null = this; at; at = at.parentElement) {
        if (at.hasAttribute('hidden')) return false;
        const style = (at as HTMLElement).style;
        if (style?.display === 'none' || style?.visibility === 'hidden') return false;
      }
      return true;
    },
  });
}
