import '@testing-library/jest-dom/vitest';
import 'vitest-canvas-mock';
import { initLocalisation } from './i18n/setup';

// Components find the localisation layer set up, in English, as the page does before drawing.
await initLocalisation(['en']);
localStorage.clear();

// jsdom gives a document the focus only once one of its elements took it; a launcher window in use
// has it from the start, and the page moves only while it does.
Document.prototype.hasFocus = () => true;
