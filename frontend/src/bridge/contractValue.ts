// Every value that arrives from the back end is checked against the type its generated contract
// gives it, so a back end and a page that disagree fail loudly instead of drawing nothing.
import { RECORD_SHAPES } from './contract.generated';
import { callService } from './runtime';

interface MemberShape {
  readonly type: string;
  readonly optional?: boolean;
  readonly oneOf?: readonly string[];
}
const SHAPES: Readonly<Record<string, Readonly<Record<string, MemberShape>>>> = RECORD_SHAPES;

const NOT_OF_TYPE = Symbol('not of the type');

/**
 * `value` read as the contract type `type` names: "string", "number", "boolean", "null",
 * "unknown", "X[]", "Record<string, X>" or a record's name. A record keeps only its declared
 * members. A list of records leaves out an item that is not one, so the page still draws the
 * others; any other mismatch fails the whole value.
 */
function read(value: unknown, type: string): unknown {
  switch (type) {
    case 'unknown':
      return value;
    case 'null':
      return value === null ? null : NOT_OF_TYPE;
    case 'string':
    case 'number':
    case 'boolean':
      return typeof value === type ? value : NOT_OF_TYPE;
  }
  if (type.endsWith('[]')) {
    if (!Array.isArray(value)) return NOT_OF_TYPE;
    const itemType = type.slice(0, -2);
    const items = value.map((item) => read(item, itemType));
    if (itemType in SHAPES) return items.filter((item) => item !== NOT_OF_TYPE);
    return items.includes(NOT_OF_TYPE) ? NOT_OF_TYPE : items;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return NOT_OF_TYPE;
  const members = value as Record<string, unknown>;
  const map = /^Record<string, (.+)>$/.exec(type);
  if (map) {
    const entries = Object.entries(members).map(([key, item]) => [key, read(item, map[1])] as const);
    return entries.some(([, item]) => item === NOT_OF_TYPE) ? NOT_OF_TYPE : Object.fromEntries(entries);
  }
  const shape = SHAPES[type];
  if (!shape) return NOT_OF_TYPE;
  const record: Record<string, unknown> = {};
  for (const [name, member] of Object.entries(shape)) {
    if (member.optional && members[name] === undefined) continue;
    const memberValue = read(members[name], member.type);
    if (memberValue === NOT_OF_TYPE) return NOT_OF_TYPE;
    if (member.oneOf && !member.oneOf.includes(memberValue as string)) return NOT_OF_TYPE;
    record[name] = memberValue;
  }
  return record;
}

/** `value` as the contract type `type`, or undefined when it is not one. */
export function contractValue(value: unknown, type: string): unknown {
  const result = read(value, type);
  return result === NOT_OF_TYPE ? undefined : result;
}

/**
 * Calls `name` of `service` and resolves with its answer checked against the contract type `type`.
 * Rejects with the back end's error text, or with what is wrong with an answer of another type.
 */
export function callChecked<T>(service: string, name: string, args: unknown[], type: string): Promise<T> {
  return callService<unknown>(service, name, args).then((value) => {
    const checked = contractValue(value, type);
    if (checked === undefined)
      return Promise.reject(`the answer to ${service}.${name} does not match the type ${type}`);
    return checked as T;
  });
}
