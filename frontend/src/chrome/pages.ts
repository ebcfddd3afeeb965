export type PageName = 'home' | 'changelog' | 'settings';
