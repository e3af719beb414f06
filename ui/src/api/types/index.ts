// The records the commands answer and the input records they read, key for key as the back end writes
// them, one file per area of the back end; imported from here as one set.
export type * from './scalars'
export type * from './users'
export type * from './shifts'
export type * from './catalog'
export type * from './inventory'
export type * from './sales'
export type * from './reports'
export type * from './settings'
