import '@testing-library/jest-dom/vitest';
import 'vitest-canvas-mock';
import { initLocalisation } from './i18n/setup';

// Components find the localisation layer set up, in English, as the page does before drawing.
await initLocalisation(['en']);
localStorage.clear();
