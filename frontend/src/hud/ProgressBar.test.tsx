import { render } from '@testing-library/react';
import { expect, it } from 'vitest';
import { ProgressBar } from './ProgressBar';

it.each([
  [-5, '0%'],
  [0, '0%'],
  [42, '42%'],
  [100, '100%'],
  [140, '100%'],
  [Number.NaN, '0%'],
])('value %s shows %s and fills as much', (value, shown) => {
  const { container } = render(<ProgressBar label="DOWNLOADING" value={value} />);
  expect(container.querySelector('.hud-progress__value')).toHaveTextContent(shown);
  expect(container.querySelector<HTMLElement>('.hud-progress__fill')!.style.width).toBe(shown);
  expect(container.querySelector('.hud-progress__head')).toHaveTextContent(`DOWNLOADING${shown}`);
});

it('defaults to PROGRESS at 0', () => {
  const { container } = render(<ProgressBar />);
  expect(container.querySelector('.hud-progress__head')).toHaveTextContent('PROGRESS0%');
});
