// Everything an end-to-end test file needs, from one place.
export * from './browser'
export * from './fixture'
export * from './hostStandIn'
export * from './httpServers'
export * from './service'
