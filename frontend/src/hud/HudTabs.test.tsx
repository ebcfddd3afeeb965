import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { HudTabs } from './HudTabs';

const tabs = [
  { id: 'general', label: 'General', content: <p>general body</p> },
  { id: 'game', label: 'Game', content: <p>game body</p> },
  { id: 'about', label: 'About', content: <p>about body</p> },
];

const selected = () => screen.getAllByRole('tab').map((tab) => [tab.getAttribute('aria-selected'), tab.tabIndex]);

describe('uncontrolled', () => {
  it('starts on the first tab, or on defaultTabId', () => {
    const view = render(<HudTabs tabs={tabs} />);
    expect(screen.getByRole('tabpanel')).toHaveTextContent('general body');
    view.unmount();
    render(<HudTabs tabs={tabs} defaultTabId="about" />);
    expect(screen.getByRole('tabpanel')).toHaveTextContent('about body');
    expect(selected()).toEqual([
      ['false', -1],
      ['false', -1],
      ['true', 0],
    ]);
  });

  it('chooses by click and by the arrows, wrapping both ways; the focus goes with the choice', () => {
    const onChange = vi.fn();
    render(<HudTabs tabs={tabs} defaultTabId="about" onChange={onChange} />);
    const [first, second, last] = screen.getAllByRole('tab');
    last.focus();
    const right = fireEvent.keyDown(last, { key: 'ArrowRight' });
    expect(right).toBe(false); // default suppressed
    expect(screen.getByRole('tabpanel')).toHaveTextContent('general body');
    expect(document.activeElement).toBe(first);
    // From the tab that now has the focus, so a second press goes on rather than back.
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(second);
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    expect(screen.getByRole('tabpanel')).toHaveTextContent('about body');
    expect(document.activeElement).toBe(last);
    fireEvent.click(screen.getByRole('tab', { name: 'Game' }));
    expect(screen.getByRole('tabpanel')).toHaveTextContent('game body');
    expect(onChange.mock.calls.map(([id]) => id)).toEqual(['general', 'game', 'general', 'about', 'game']);
    expect(screen.queryByText('general body')).toBeNull(); // only the active content exists
  });

  it.each([
    ['Home', 'game', 'general'],
    ['End', 'general', 'about'],
  ])('%s goes to the end of the row', (key, from, to) => {
    render(<HudTabs tabs={tabs} defaultTabId={from} />);
    fireEvent.keyDown(screen.getByRole('tab', { selected: true }), { key });
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent(tabs.find((tab) => tab.id === to)!.label);
    expect(document.activeElement).toBe(screen.getByRole('tab', { selected: true }));
  });
});

describe('controlled', () => {
  it('follows activeId and only reports choices', () => {
    const onChange = vi.fn();
    render(<HudTabs tabs={tabs} activeId="game" onChange={onChange} />);
    fireEvent.click(screen.getByRole('tab', { name: 'About' }));
    expect(onChange).toHaveBeenCalledWith('about');
    expect(screen.getByRole('tabpanel')).toHaveTextContent('game body');
  });

  it('an id naming no tab shows the first content with no tab selected or focusable', () => {
    render(<HudTabs tabs={tabs} activeId="missing" />);
    expect(screen.getByRole('tabpanel')).toHaveTextContent('general body');
    expect(selected()).toEqual([
      ['false', -1],
      ['false', -1],
      ['false', -1],
    ]);
  });

  it('works with a caller that keeps the choice', () => {
    function Host() {
      const [id, setId] = useState('general');
      return <HudTabs tabs={tabs} activeId={id} onChange={setId} />;
    }
    render(<Host />);
    fireEvent.keyDown(screen.getAllByRole('tab')[0], { key: 'ArrowLeft' });
    expect(screen.getByRole('tabpanel')).toHaveTextContent('about body');
  });
});
