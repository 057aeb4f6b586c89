import { defineConfig } from 'vitest/config'

// End-to-end tests: the built UI in Chromium against a real quillmere-service.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['tests-e2e/**/*.e2e.ts'],
    globalSetup: ['tests-e2e/support/globalSetup.ts'],
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
})
