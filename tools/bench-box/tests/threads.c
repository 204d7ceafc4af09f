/* A PowerPC program for the instruction-counting plugin's test: the main thread, two more and
 * a forked child each run a loop of two instructions a number of times of their own and print
 * "<tid> <iterations>", so that each thread's count can be told from the others'. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

static void Spin(unsigned iterations)
{
    __asm__ volatile("mtctr %0\n1: addi 9, 9, 1\n bdnz 1b" : : "r"(iterations) : "ctr", "r9");
}

static void Report(unsigned iterations)
{
    printf("%d %u\n", gettid(), iterations);
    fflush(stdout);
}

static void* Thread(void* iterations)
{
    Spin((unsigned)(unsigned long)iterations);
    Report((unsigned)(unsigned long)iterations);
    return NULL;
}

int main(void)
{
    pthread_t first, second;
    pthread_create(&first, NULL, Thread, (void*)1000000ul);
    pthread_join(first, NULL);
    pthread_create(&second, NULL, Thread, (void*)2000000ul);
    pthread_join(second, NULL);
    const pid_t child = fork();
    if (child == 0) {
        Spin(3000000);
        Report(3000000);
        _exit(0);
    }
    waitpid(child, NULL, 0);
    Spin(4000000);
    Report(4000000);
    return 0;
}
