/** The sidebar's pages, top to bottom. */
export const PAGE_ORDER = ['home', 'changelog', 'settings'] as const;

export type PageName = (typeof PAGE_ORDER)[number];
